/*
 * Builds a code from a stem (prefix and date part) and a zero-padded serial, then tries serials
 * until the table holds no such code. Prefix, date and format are settled first, because the stem,
 * the search text and the serial's width follow from them. The greatest stored code only gives the
 * starting number; the existence check decides. No row is written here, so a code counts as taken
 * only once the caller has stored it.
 */
#include "order_code.h"

#include "app/session.h"
#include "app/sys_db.h"
#include "core/error_block.h"
#include "core/text_convert.h"
#include "data/tree_index.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "platform/vb/vb_error.h"

#include <QDate>

namespace mdlSystem {

namespace {

bool isDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (!c.isDigit()) return false;
    return true;
}

bool isNumber(const QString& s) {
    bool ok = false;
    s.trimmed().toDouble(&ok);
    return ok;
}

// The serial in the pattern's width: "000" pads to three digits, a code of digits to its length.
QString serialText(long long n, const QString& pattern) {
    // The pattern's length is a minimum width: with "000", 7 gives "007" and 1000 stays "1000".
    return QStringLiteral("%1").arg(n, int(pattern.size()), 10, QLatin1Char('0'));
}

} // namespace

QString GetOrderCode(const QString& field, const QString& table, const QString& deptTable, long deptID,
                     QString prefix, QString& format, QString& date) {
    // date and format are references changed as the block runs, so a later failure still leaves
    // the settled values with the caller.
    return ErrorBlock("mdlSystem", "GetOrderCode", QString(), QString(), [&]() -> QString {
        auto& conn = gSession.DbConn;
        if (!conn) vb::Err().Raise(91, QStringLiteral("帐套未连接"));
        if (date.isEmpty()) date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (prefix.toLower().contains(QLatin1String("[deptcode]"))) {
            // The whole prefix becomes the group's code; a group that cannot be read (logged there) leaves none.
            prefix = mdlJxc::GetValueByName(deptID, deptTable, QStringLiteral("Code")).toString();
        }
        // Tested after the group's code is put in, so a group code that is not a number is dropped
        // for a bar code too.
        if (field == QLatin1String("BarCode") && !isNumber(prefix)) prefix.clear();
        // Leading text is cut at the first digit among the first five characters, or after five
        // when none is found: "On 2024-03-05" becomes "2024-03-05".
        if (!date.isEmpty() && !date.at(0).isDigit()) {
            int from = 5;
            for (int i = 0; i < 5 && i < date.size(); ++i)
                if (date.at(i).isDigit()) {
                    from = i;
                    break;
                }
            const QDateTime d = mdlControl::ParseDateValue(date.mid(from));
            date = d.isValid() ? d.date().toString(QStringLiteral("yyyy-MM-dd")) : date.mid(from);
        }
        QString pattern = QStringLiteral("000");
        if (format.isEmpty()) format = QStringLiteral("yyyymmdd");
        const QDate d = mdlControl::ParseDateValue(date).date();
        auto part = [&](const char* qtPattern) { return d.toString(QString::fromLatin1(qtPattern)); };
        const QString f = format.toLower();
        QString stem;
        if (f == QLatin1String("yyyymmdd"))
            stem = prefix + part("yyyyMMdd");
        else if (f == QLatin1String("yyyymmdd_") || f == QLatin1String("yyyymmdd-") ||
                 f == QLatin1String("yyyymmdd-0000"))
            stem = prefix + part("yyyyMMdd") + u'-';
        else if (f == QLatin1String("_yyyymmdd_"))
            stem = prefix + u'-' + part("yyyyMMdd") + u'-';
        else if (f == QLatin1String("yymmdd"))
            stem = prefix + part("yyMMdd");
        else if (f == QLatin1String("yyyy0000"))
            stem = prefix + part("yyyy");
        else if (f == QLatin1String("yyyymm0000") || f == QLatin1String("yyyymm-0000"))
            stem = prefix + part("yyyyMM");
        else {
            // Other formats add no date. One made of digits counts by its length alone: "0000"
            // with prefix "B" starts at "B0001".
            stem = prefix;
            if (isDigits(format)) pattern = format;
        }
        // With a four-digit year the search spans that year, so the serial runs on across days:
        // after "A20240304007", the date 2024-03-05 gives "A20240305008".
        const QString search = f.contains(QLatin1String("yyyy")) ? prefix + part("yyyy") : prefix;
        // The search text is bound; only the configured table and column names are spliced.
        auto rs = conn->OpenOrRaise(QStringLiteral("Select Top 1 ") + field + QStringLiteral(" From ") +
                                        table + QStringLiteral(" Where ") + field +
                                        QStringLiteral(" like ? Order By ") + field + QStringLiteral(" Desc"),
                                    {search + u'%'});
        long long n = 0;
        if (!rs->EOF_()) {
            QString v = mdlControl::ValueText(rs->Value(0));
            // Cut by length, not by comparing text, since the code found may carry another day's
            // date.
            if (v.size() > stem.size()) v = v.mid(stem.size());
            const std::optional<qint32> lead = mdlConvert::LeadingOf(v);
            if (!lead) vb::Err().Raise(vb::ErrNo::Overflow, QStringLiteral("溢出"));
            n = *lead;
        }
        rs->Close();
        // The query sorts codes as text, which puts "A999" after "A1000"; from 999 the loop finds
        // 1000 taken and goes on to 1001.
        for (;;) {
            ++n;
            const QString candidate = stem + serialText(n, pattern);
            if (!IsExistRs(table, candidate, field)) return candidate;
        }
    });
}

QString GetOrderCodeV(const QString& field, const QString& table, const QString& deptTable, long deptID,
                      const QString& prefix, QString format, QString date) {
    return GetOrderCode(field, table, deptTable, deptID, prefix, format, date);
}

} // namespace mdlSystem
