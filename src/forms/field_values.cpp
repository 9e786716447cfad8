/*
 * Converts field values between text, typed variants and widget states. ValueText turns a stored
 * value into display text, and ConvertForField goes the other way, choosing number, date, yes/no
 * or text rules by the column's type class. The functions share no changing state. Failures come
 * back in two ways: the rounding and check box setters throw a VbError, while ConvertForField
 * returns false with a reason.
 */
#include "field_values.h"

#include "app/field_types.h"
#include "forms/field_widgets.h"
#include "platform/db/db_values.h"
#include "platform/db/recordset.h"
#include "platform/vb/vb_error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <cmath>
#include <limits>

namespace mdlControl {

double VbVal(const QString& text) {
    // The exponent counts only when complete: "1e3x" gives 1000, but "3e" gives 3. A comma ends
    // the number, so "1,234" gives 1.
    static const QRegularExpression lead(
        QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const auto m = lead.match(text);
    if (!m.hasMatch()) return 0;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);
    // A number too large for a double, such as "1e999", gives 0.
    return ok && std::isfinite(v) ? v : 0;
}

namespace {
int roundEven(double v, double lo, double hi) {
    const double r = std::nearbyint(v); // the default rounding mode: halves to even
    // The range is tested after rounding: for VbInt16, 32767.4 becomes 32767 and passes, while
    // 32767.5 becomes 32768 and overflows. The negated test also catches NaN, which fails every
    // comparison.
    if (!(r >= lo && r <= hi)) throw vb::VbError(vb::ErrNo::Overflow, QStringLiteral("溢出"));
    return int(r);
}
} // namespace

int VbInt16(double v) {
    return roundEven(v, -32768, 32767);
}

int VbInt32(double v) {
    return roundEven(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

QDateTime ParseDateValue(const QString& text) {
    const QVariant v = vdb::DateFromText(text.trimmed());
    if (!v.isValid()) return QDateTime();
    // A date without a time gets midnight, which DateValueText leaves out again.
    if (v.metaType().id() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

QString DateValueText(const QDateTime& d) {
    if (!d.isValid()) return QString();
    if (d.time() == QTime(0, 0)) return d.date().toString(QStringLiteral("yyyy-MM-dd"));
    return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString ValueText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        return DateValueText(v.toDateTime());
    case QMetaType::QDate:
        return DateValueText(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        // The shortest text that reads back as the same number, without an exponent.
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    default:
        return v.toString();
    }
}

void SetComboText(QComboBox* combo, const QString& text) {
    if (!combo) return;
    if (combo->isEditable()) {
        combo->setEditText(text);
    } else {
        // A list that cannot be edited shows only its own entries: a text not found gives index
        // -1, which clears the selection.
        const int i = combo->findText(text, Qt::MatchExactly);
        combo->setCurrentIndex(i);
    }
}

void SetCheckValue(QCheckBox* box, int value) {
    if (value < 0 || value > 2) throw vb::VbError(380, QStringLiteral("无效的属性值"));
    // Values 0 and 1 switch the third state off, so the user's clicks then move only between clear
    // and checked.
    box->setTristate(value == 2);
    box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

int CheckValue(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

int TextColumnLimit(int fieldType) {
    switch (fieldType) {
    case vdb::FieldType::Char:
    case vdb::FieldType::VarChar:
    case vdb::FieldType::WChar:
    case vdb::FieldType::VarWChar:
        return 255;
    default:
        return 0;
    }
}

namespace {

// A number as typed: plain, or with thousands separators.
bool readNumber(const QString& text, double* out) {
    // Groups must be complete: "1,234.5" becomes 1234.5, while "12,34" keeps its comma and fails
    // the next pattern.
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    QString t = text;
    if (grouped.match(t).hasMatch()) t.remove(QLatin1Char(','));
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!plain.match(t).hasMatch()) return false;
    bool ok = false;
    *out = t.toDouble(&ok);
    return ok && std::isfinite(*out);
}

// Both bounds belong to the range; whole marks types whose values are rounded before storing.
struct NumRange {
    double lo, hi;
    bool whole;
};

NumRange rangeOf(int fieldType) {
    using namespace vdb::FieldType;
    switch (fieldType) {
    case SmallInt:
        return {-32768, 32767, true};
    case Integer:
        return {-2147483648.0, 2147483647.0, true};
    case TinyInt:
        return {-128, 127, true};
    case UnsignedTinyInt:
        return {0, 255, true};
    case 18:
        return {0, 65535, true};
    case 19:
        return {0, 4294967295.0, true};
    case BigInt:
        return {-9223372036854775807.0, 9223372036854775807.0, true};
    case 21:
        return {0, 18446744073709551615.0, true};
    case Single:
        return {-3.402823466e38, 3.402823466e38, false};
    case Currency:
        return {-922337203685477.5807, 922337203685477.5807, false};
    case Decimal:
    case Numeric:
        return {-9999999999.99999999, 9999999999.99999999, false};
    default:
        return {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), false};
    }
}

} // namespace

// On true only the output value is set, on false only the reason.
bool ConvertForField(const QString& text, int fieldType, QVariant* out, QString* why) {
    switch (mdlDoc::GetFieldTypeClass(fieldType)) {
    case 1: {
        // The number the text begins with ("12K" is 12, "" is 0); a number shown with thousands
        // separators is read whole, not as its first group.
        const QString t = text.trimmed();
        double v = 0;
        // "1,234" is read whole as 1234; "12,34" is refused there and falls back to its leading
        // number, 12.
        if (!readNumber(t, &v)) v = VbVal(t);
        const NumRange r = rangeOf(fieldType);
        // Tested before rounding, unlike VbInt16: 32767.4 is refused for a SmallInt column.
        if (v < r.lo || v > r.hi) {
            *why = QStringLiteral("数值“%1”超出了该字段类型的范围").arg(t);
            return false;
        }
        if (r.whole) {
            v = std::nearbyint(v); // halves to the even neighbour
            *out = fieldType == vdb::FieldType::BigInt || fieldType == 19 || fieldType == 21
                       ? QVariant(qlonglong(v))
                       : QVariant(int(v));
        } else {
            *out = v;
        }
        return true;
    }
    case 2: {
        const QString t = text.trimmed();
        if (t.isEmpty() || t == QLatin1String(kNoDateText)) {
            *out = QVariant();
            return true;
        }
        // A text that is no date stores no date.
        const QDateTime d = ParseDateValue(t);
        // A year outside 100 to 9999 also stores Null and still returns true, so the caller gets
        // no reason.
        if (!d.isValid() || d.date().year() < 100 || d.date().year() > 9999)
            *out = QVariant();
        else
            *out = d;
        return true;
    }
    // Yes/no values are stored as the integers -1 and 0, not as a bool.
    case 3:
        *out = mdlDoc::StrToBool(text) ? -1 : 0;
        return true;
    default: {
        const int limit = TextColumnLimit(fieldType);
        // The text is measured and stored untrimmed, so trailing blanks count: 255 characters fit,
        // 256 are refused. A limit of 0 skips the test.
        if (limit > 0 && text.size() > limit) {
            *why = QStringLiteral("文本超出了字段长度（%1）").arg(limit);
            return false;
        }
        *out = text;
        return true;
    }
    }
}

} // namespace mdlControl
