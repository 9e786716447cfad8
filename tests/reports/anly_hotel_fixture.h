/*
 * Writes the rooms' side of a test account set straight into its tables. The helpers turn their
 * arguments into a map from column to value and hand it to one insert writer, which binds the
 * values as parameters. Bills and lines get their IDs from counters that start at 1 again for each
 * test, and a line is tied to its bill by the bill code alone.
 */
#pragma once
// Room analyses: the analyses' account set (anly_fixture.h) with rooms, room bills, consumption
// lines, settlements and bookings written by the test.
#include "anly_fixture.h"
#include "forms/field_values.h"

#include <QVariantMap>

namespace anlyhotel {

class RoomAnlyTest : public anlytest::AnlyDbTest {
protected:
    int nextBill = 1;
    int nextLine = 1;

    // A row of the table from column names and values.
    void row(const QString& table, const QVariantMap& values) {
        // The map is sorted by column name, and keys() walks it in the same order as the iterator,
        // so each mark meets its own column: ID before Name, however the caller wrote them.
        QStringList marks;
        QVariantList params;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            marks << QStringLiteral("?");
            params << it.value();
        }
        exec(QStringLiteral("Insert Into %1 (%2) Values (%3)")
                 .arg(table, values.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
             params);
    }
    void group(int id, const QString& name) {
        row(QStringLiteral("Hotel_Group"), {{"ID", id}, {"Name", name}});
    }
    void room(int id, int groupID, int state = 0, int parentID = 0) {
        row(QStringLiteral("Hotel"), {{"ID", id},
                                      {"Code", QStringLiteral("R%1").arg(id)},
                                      {"ObjID", groupID},
                                      {"ParentID", parentID},
                                      {"State", state}});
    }
    // A room bill; further columns in extra.
    void bill(const QString& code, QVariantMap extra) {
        // The map is taken by value, so the caller's own stays unchanged. ID and BillCode are
        // overwritten here, while IsHotel is 1 only where the caller gave none.
        extra.insert(QStringLiteral("ID"), nextBill++);
        extra.insert(QStringLiteral("BillCode"), code);
        if (!extra.contains(QStringLiteral("IsHotel"))) extra.insert(QStringLiteral("IsHotel"), 1);
        row(QStringLiteral("Hotel_BKKD"), extra);
    }
    void line(const QString& billCode, const QString& item, int isRoom, const QDateTime& at, double amount,
              double sum, double originPrice = 0) {
        row(QStringLiteral("Hotel_XFMX"), {{"ID", nextLine++},
                                           {"BillCode", billCode},
                                           {"CLName", item},
                                           {"IsRoom", isRoom},
                                           {"XFDate", at},
                                           {"Amount", amount},
                                           {"SumP", sum},
                                           {"OriginPrice", originPrice}});
    }
    static QDateTime at(const char* text) { return mdlControl::ParseDateValue(QString::fromLatin1(text)); }
};

} // namespace anlyhotel
