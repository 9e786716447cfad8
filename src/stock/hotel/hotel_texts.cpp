// The room bill shown as text: state names, elapsed time, cell and detail texts, joined places.
#include "app/session.h"
#include "core/dates.h"
#include "core/text_convert.h"
#include "forms/field_values.h"
#include "platform/db/recordset.h"
#include "platform/db/vollex11_conn.h"
#include "stock/hotel/cls_hotel.h"

#include <QRegularExpression>

namespace {

// A lone carriage return, with no line feed, ends each line of these texts, so code that splits
// them has to split on that character.
const QString kHotelCR = QStringLiteral("\r");

QString hotelNum(double v) {
    return mdlConvert::NumberText(v);
}

} // namespace

// State is the index into the table, so order matters: 3 gives 清洁. A state added to the table also
// needs the upper bound 6 raised, or it shows as empty text like a value out of range.
QString clsHotel::GetStrState() const {
    static const char* const names[] = {"可供", "开单", "预订", "清洁", "维修", "保留", "停用"};
    if (State < 0 || State > 6) return QString();
    return QString::fromUtf8(names[State]);
}

// Elapsed time from BeginDate to now. Type 21 splits off whole days, any other type lets the hours
// run past 24. With 1505 minutes, minutes is 5, hours 25, dayHours 1 and days 1, so type 21 gives
// 1天1小时5分 and the others 25小时5分.
QString clsHotel::GetYYTime(int lType) {
    // This writes the member, not a local copy: after the call the bill has a begin date, and
    // later calls count from it.
    if (BeginDate.isEmpty()) BeginDate = mdlControl::DateValueText(mdlSystem::Now());
    const QDateTime begin = mdlControl::ParseDateValue(BeginDate);
    // A BeginDate that is not empty but can't be parsed raises out of this method, and
    // GetDetailText passes the error on to its own caller.
    if (!begin.isValid()) throw vb::VbError(13, QStringLiteral("类型不匹配"));
    const qint64 m = mdlHotel::MinutesBetween(begin, mdlSystem::Now());
    // Less than a full minute gives empty text, and so does a begin date in the future, where the
    // difference is negative.
    if (m < 1) return QString();
    const qint64 minutes = m % 60;
    const qint64 hours = (m - minutes) / 60;
    const qint64 dayHours = hours % 24;
    const qint64 days = (hours - dayHours) / 24;
    if (lType == 21) return QStringLiteral("%1天%2小时%3分").arg(days).arg(dayHours).arg(minutes);
    return QStringLiteral("%1小时%2分").arg(hours).arg(minutes);
}

// Show state 1 puts the state name and group under the code; other values start with the code
// alone. The lines that follow are added only when their field has text, so an empty field leaves
// no blank line.
QString clsHotel::GetCellText(int lShowState) {
    QString text = lShowState == 1 ? Code + kHotelCR + GetStrState() + kHotelCR + GroupName : Code;
    if (!ParentCode.isEmpty()) text += kHotelCR + QStringLiteral("主:") + ParentCode;
    if (!Customer.isEmpty()) text += kHotelCR + Customer;
    if (!Remark.isEmpty()) text += kHotelCR + Remark;
    if (lShowState == 1 && State == 1)
        text += kHotelCR + (HourJF != 0 ? QStringLiteral("钟点房") : QStringLiteral("全天房"));
    return text;
}

// Type 22 selects the table wording (餐桌), any other type the room wording. Within each, State 1
// lists the running bill, State 2 the booking, and the remaining states only the fixed data of the
// place.
QString clsHotel::GetDetailText(int lType) {
    // Entries are built one after the other: the elapsed time may fill an empty BeginDate only
    // after the begin entry was written, and FJCount is read after the list has set it.
    QString out;
    // The breaks count sets the spacing: 1 puts the next entry directly below, 2 leaves a blank
    // line between them.
    auto add = [&](const char* label, const QString& value, int breaks) {
        out += QString::fromUtf8(label) + value + kHotelCR.repeated(breaks);
    };
    if (lType == 22) {
        if (State == 1) {
            add("餐桌编号:", Code, 2);
            add("最低消费:", hotelNum(MinConsume), 2);
            add("所在区域:", Address, 2);
            add("进店时间:", BeginDate, 2);
            add("已用时间:", GetYYTime(lType), 2);
            add("应收金额:", hotelNum(TotalPrice), 2);
        } else if (State == 2) {
            add("餐桌编号:", Code, 2);
            add("预定宾客:", Customer, 2);
            add("宾客电话:", Tel, 2);
            add("预抵时间:", BeginDate, 2);
            add("保留时间:", RemainTimes, 2);
            add("最低消费:", hotelNum(MinConsume), 2);
            add("所在区域:", Address, 2);
        } else {
            add("餐桌编号:", Code, 2);
            add("最低消费:", hotelNum(MinConsume), 2);
            add("所在区域:", Address, 2);
        }
        return out;
    }
    if (State == 1) {
        add("房间编号:", Code, 2);
        add("宾客姓名:", Customer, 1);
        add("标准单价:", hotelNum(GetOriginPrice()), 1);
        add("折后单价:", hotelNum(Price), 2);
        add("房间电话:", RoomTel, 1);
        add("所在区域:", Address, 2);
        add("进店时间:", BeginDate, 1);
        add("已用时间:", GetYYTime(lType), 2);
        add("已交押金:", hotelNum(YJMoney), 1);
        add("应收金额:", hotelNum(TotalPrice), 2);
        add(CanHourJF != 0 ? "钟点计费:" : "全天房:", hotelNum(TotalPrice), 2);
        add("子房间号:", GetChildCodeList(), 1);
        if (FJCount > 1) add("子房间数:", hotelNum(FJCount), 2);
    } else if (State == 2) {
        add("房间编号:", Code, 2);
        add("预定宾客:", Customer, 2);
        add("宾客电话:", Tel, 2);
        add("房间电话:", RoomTel, 2);
        add("所在区域:", Address, 2);
        add("预抵时间:", BeginDate, 2);
        add("预离时间:", EndDate, 2);
        add("保留时间:", RemainTimes, 2);
    } else {
        add("房间编号:", Code, 2);
        add("标准单价:", hotelNum(GetOriginPrice()), 2);
        add("房间电话:", RoomTel, 2);
        add("所在区域:", Address, 2);
    }
    return out;
}

// Lists the codes of the places whose ParentID is this ID, and sets FJCount to their number as a
// side effect. A missing connection, a refused table name or a failed query gives an empty list
// and leaves FJCount at its former value.
QString clsHotel::GetChildCodeList(const QString& placeTable) {
    // A table name can't be bound as a parameter, so it is joined into the statement only if it
    // consists wholly of letters, digits and underscores and doesn't begin with a digit.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QString source = placeTable;
    if (source.isEmpty())
        source = IsHotel == 1 ? QStringLiteral("v_Hotel") : QStringLiteral("v_YL_SP");
    else if (!plainName.match(source).hasMatch())
        return QString();
    if (!gSession.DbConn) return QString();
    try {
        vdb::RecordsetPtr rs = gSession.DbConn->OpenRecordsetP(
            QStringLiteral("select code from ") + source + QStringLiteral(" where ParentID=?"), {ID});
        if (!rs) return QString();
        QString list;
        int n = 0;
        for (; !rs->EOF_(); rs->MoveNext()) {
            // Six codes to a line: the break goes in before the 7th, 13th and so on, after the
            // comma of the code before it, as in 1,2,3,4,5,6, and then 7 on the next line.
            if (n > 0 && n % 6 == 0) list += kHotelCR;
            list += mdlControl::ValueText(rs->Value(0)) + QLatin1Char(',');
            ++n;
        }
        if (list.endsWith(QLatin1Char(','))) list.chop(1);
        FJCount = n;
        return list;
    } catch (const std::exception&) {
        vb::Err().Clear();
        return QString();
    }
}
